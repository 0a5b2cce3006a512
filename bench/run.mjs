// `make bench`: the host side by side with WebKitGTK's MiniBrowser and a Chromium app window on the
// same page build, and the host started on the report form the way the launcher starts it, printed
// as one table, then the page's own benchmarks. Run inside scripts/desktop-session.sh (an X server,
// a session bus that can start the host from its service file, and an unlocked keyring):
//   node bench/run.mjs BUILD_DIR [RUNS] [--desktop-only] [--no-soak] [--no-background]
// The soak's length and pace: SOAK_EVENTS (default 20000) and SOAK_EVENTS_PER_SECOND (default 20).
// Background mode's: BACKGROUND_MINUTES of alerts (default 30) after BACKGROUND_SETTLE_S (default 120).
// Prints figures; never fails on time.
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startApiServer } from './desktop/api-server.mjs';
import { measureBackground as measureBackgroundMode } from './desktop/background.mjs';
import { calibrate } from './desktop/calibrate.mjs';
import { CHROMIUM_ARGS } from '../e2e/harness.mjs';
import { contenders } from './desktop/contenders.mjs';
import { executableSizes, pageFiles, serveBenchmark } from './desktop/figures.mjs';
import { reportRun, restoreRun, signInRun } from './desktop/measure.mjs';
import { startPageServer } from './desktop/page-server.mjs';
import { soak } from './desktop/soak.mjs';
import { formatTable } from './desktop/table.mjs';

const REPO = resolve(fileURLToPath(new URL('..', import.meta.url)));
const buildDir = resolve(process.argv[2] ?? join(REPO, 'build'));
const RUNS = Number(process.argv[3] ?? 5);
const API_ORIGIN = process.env.VELMORA_API_ORIGIN || 'http://127.0.0.1:8787';
const TOKENS = { accessToken: 'sandbox-token-dispatcher' };
// Benchmarks of single screens that live next to this runner.
const PAGE_BENCHMARKS = /^(incident-list|map|live-).*\.mjs$/;

function portIsFree(origin) {
  const { hostname, port } = new URL(origin);
  return new Promise((done) => {
    const probe = createServer();
    probe.once('error', () => done(false));
    probe.listen(Number(port), hostname, () => probe.close(() => done(true)));
  });
}

// The host must carry the very files the references are served.
function checkSameBuild(distDir) {
  const generated = readFileSync(join(buildDir, 'generated', 'embedded_bundle.cpp'), 'utf8');
  for (const name of readdirSync(join(distDir, 'assets'))) {
    if (!generated.includes(`/assets/${name}`)) {
      throw new Error(`${buildDir} embeds another page build than dist/ (no ${name}); run make build`);
    }
  }
}

async function compareDesktop(workDir, distDir, notes) {
  const samples = { host: [], minibrowser: [], chromium: [] };
  if (!(await portIsFree(API_ORIGIN))) {
    notes.push(`${API_ORIGIN} is in use by another program: start-up and memory not measured`);
    return samples;
  }
  const api = await startApiServer(API_ORIGIN);
  const pages = await startPageServer(distDir, TOKENS);
  try {
    const calibration = await calibrate(pages.url, CHROMIUM_ARGS);
    const probePath = join(buildDir, 'bench', 'paint-probe');
    const all = contenders({ executable: join(buildDir, 'velmora-desktop'), pages, tokens: TOKENS, workDir });
    for (const contender of all) await contender.prepare();
    const visited = { host: [], minibrowser: [], chromium: [] };
    const processNames = {};
    const reportFailures = new Set();
    // Round-robin, so that any drift of the machine touches every contender alike; run 0 warms up.
    for (let round = 0; round <= RUNS; round += 1) {
      for (const contender of all) {
        const context = { contender, api, calibration, probePath, workDir };
        const restore = await restoreRun(context);
        const signIn = await signInRun(context);
        const report = await reportRun(context);
        const sample = { ...restore, ...signIn, ...report };
        const { timeline, reportTimeline, ...figures } = sample;
        process.stderr.write(`  ${round === 0 ? 'warm-up' : `run ${round}`} ${contender.key}: ${JSON.stringify(figures)}\n`);
        if (round === 0) continue;
        samples[contender.key].push(sample);
        visited[contender.key].push(restore.screensVisited);
        if (restore.processNames) processNames[contender.key] = restore.processNames;
        if (report.reportError) reportFailures.add(report.reportError);
      }
    }
    const screens = calibration.frame.links.length;
    notes.push(`screens visited by clicking the sidebar (of ${screens}, runs with API traffic): ` +
      Object.entries(visited).map(([key, counts]) => `${key} ${counts.join('/')}`).join(', '));
    for (const [key, names] of Object.entries(processNames)) notes.push(`processes of ${key}, dashboard shown: ${names}`);
    for (const failure of reportFailures) notes.push(`a "Report an emergency" run measured nothing: ${failure}`);
  } finally {
    await pages.close();
    await api.close();
  }
  return samples;
}

async function measureBackground(distDir) {
  if (!(await portIsFree(API_ORIGIN))) {
    console.log(`background mode not measured: ${API_ORIGIN} is in use by another program`);
    return;
  }
  await measureBackgroundMode({ buildDir, distDir });
}

function runPageBenchmarks() {
  const names = readdirSync(join(REPO, 'bench')).filter((name) => PAGE_BENCHMARKS.test(name)).sort();
  for (const name of names) {
    console.log(`\n=== ${basename(name, '.mjs')}`);
    const result = spawnSync(process.execPath, [join(REPO, 'bench', name)], { cwd: REPO, stdio: 'inherit' });
    if (result.status !== 0) console.log(`(${name} ended with status ${result.status ?? result.signal})`);
  }
}

const workDir = mkdtempSync(join(tmpdir(), 'velmora-bench-'));
try {
  // One copy of the page build for the whole run: a rebuild meanwhile cannot mix builds.
  const distDir = join(workDir, 'dist');
  cpSync(process.env.VELMORA_DIST_DIR || join(REPO, 'dist'), distDir, { recursive: true });
  checkSameBuild(distDir);
  const notes = [];
  console.log('Measuring the host, MiniBrowser and Chromium on the same page build (a few minutes)...');
  const samples = await compareDesktop(workDir, distDir, notes);
  console.log();
  console.log(formatTable({
    runs: RUNS,
    samples,
    files: pageFiles(distDir),
    executable: executableSizes(join(buildDir, 'velmora-desktop'), workDir),
    serving: serveBenchmark(join(buildDir, 'velmora_serve_bench')),
    notes,
  }));
  if (!process.argv.includes('--no-soak')) {
    console.log();
    if (await portIsFree(API_ORIGIN)) {
      await soak({
        executable: join(buildDir, 'velmora-desktop'),
        events: Number(process.env.SOAK_EVENTS || 20_000),
        perSecond: Number(process.env.SOAK_EVENTS_PER_SECOND || 20),
      });
    } else {
      console.log(`soak not run: ${API_ORIGIN} is in use by another program`);
    }
  }
  if (!process.argv.includes('--no-background')) {
    console.log();
    await measureBackground(distDir);
  }
  if (!process.argv.includes('--desktop-only')) runPageBenchmarks();
} finally {
  rmSync(workDir, { recursive: true, force: true });
}
