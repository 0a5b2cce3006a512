// The static figures: the page's three files compressed, the executable's size, and the Google
// Benchmark of serving each bundle file.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, statSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

export function pageFiles(distDir) {
  const assets = readdirSync(join(distDir, 'assets')).map((name) => join('assets', name));
  return ['index.html', ...assets].map((name) => {
    const bytes = readFileSync(join(distDir, name));
    const compressed = brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    });
    return { name, bytes: bytes.length, brotli: compressed.length };
  });
}

export function executableSizes(executable, workDir) {
  const stripped = join(workDir, 'stripped');
  execFileSync('strip', ['-o', stripped, executable]);
  const sizes = { file: statSync(executable).size, stripped: statSync(stripped).size };
  rmSync(stripped);
  return sizes;
}

/** Median wall time per request of each file, in microseconds, from five repetitions. */
export function serveBenchmark(benchExecutable) {
  const output = execFileSync(benchExecutable, [
    '--benchmark_format=json', '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true',
    '--benchmark_min_time=0.2',
  ], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  return JSON.parse(output).benchmarks
    .filter((b) => b.aggregate_name === 'median')
    .map((b) => ({ key: b.run_name.replace(/^serve/, ''), microseconds: b.real_time, cpuMicroseconds: b.cpu_time }));
}
