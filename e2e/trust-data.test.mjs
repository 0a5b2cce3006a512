// A dispatcher whose sign-in first meets a server that cannot be reached, and whose queue holds an
// incident that came without a time: the app's own words for the first, and both incidents
// offered and dispatchable for the second.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Accounts, openSection, screenshot, signIn, startHarness } from './harness.mjs';

const TIMED = { id: 'inc-0007', ref: 'VLM-24-0007' };
const UNTIMED = { id: 'inc-0008', ref: 'VLM-24-0008', title: 'Pregnant woman in labour, no transport' };
const NO_CONNECTION = 'No connection — check the network and try again.';

describe('data the page cannot fully trust', { timeout: 240_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('signs in after a failed first request, and dispatches an incident that came without a time', async () => {
    const { state } = harness.sandbox;
    const untimed = state.incidents.find((incident) => incident.id === UNTIMED.id);
    assert.equal(untimed.status, 'verified');
    delete untimed.createdAt;

    const dispatcher = await harness.openBrowser();
    try {
      const { page } = dispatcher;
      await page.goto(harness.pageUrl);
      // The server is out of reach for the first request only.
      let refused = 0;
      await page.route('**/auth/otp/request', (route) => {
        refused += 1;
        return route.abort('connectionrefused');
      });
      await page.locator('#signin-identifier').fill(Accounts.dispatcher.phone);
      await page.getByRole('button', { name: 'Send code' }).click();
      const message = page.getByRole('alert');
      await message.filter({ hasText: NO_CONNECTION }).waitFor();
      assert.equal(refused, 1);
      assert.doesNotMatch(await page.locator('body').innerText(), /Failed to fetch|fetch failed|TypeError/);
      await screenshot(page, 'signin-no-connection');
      await page.unroute('**/auth/otp/request');
      await signIn(page, Accounts.dispatcher);

      await openSection(page, 'Dispatch', '#/dispatch');
      const row = (ref) => page.locator('.dispatch-card', { hasText: ref });
      await row(TIMED.ref).waitFor();
      await row(UNTIMED.ref).getByText(UNTIMED.title).waitFor();
      assert.equal(await page.getByText('No incidents to dispatch').count(), 0);
      assert.doesNotMatch(await row(UNTIMED.ref).innerText(), /Invalid Date|NaN/);
      await screenshot(page, 'dispatch-untimed');

      await row(UNTIMED.ref).getByRole('button', { name: 'Assign' }).click();
      const choice = row(UNTIMED.ref).getByRole('combobox', { name: 'Organisation' });
      await choice.locator('option').nth(1).waitFor({ state: 'attached' });
      const organisation = await choice.locator('option').nth(1).getAttribute('value');
      await choice.selectOption(organisation);
      await row(UNTIMED.ref).getByRole('button', { name: 'Dispatch' }).click();
      // Said, and the queue loaded again: the server no longer offers it.
      await page.getByText(new RegExp(`^${UNTIMED.ref} dispatched to `)).waitFor();
      await row(UNTIMED.ref).waitFor({ state: 'detached' });
      assert.equal(await page.getByRole('alert').count(), 0);
      assert.equal(state.assignments.find((assignment) => assignment.incidentId === UNTIMED.id)?.organizationId, organisation);
      assert.deepEqual(dispatcher.pageErrors, []);
    } finally {
      await dispatcher.close();
    }
  });
});
