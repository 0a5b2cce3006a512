// A dispatcher assigns a verified incident; the fire brigade's responder accepts it and reports
// progress until it is resolved; the citizen who reported it sees every step on its timeline.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Accounts, openSection, screenshot, signIn, startHarness } from './harness.mjs';

const FIRE_RESPONDER = { name: 'George Kamau', phone: '+254700100007' };
const INCIDENT = { id: 'inc-0007', ref: 'VLM-24-0007', title: 'Warehouse fire in Industrial Area', reporter: Accounts.citizen };
const FIRE_BRIGADE = { id: 'org-nbi-fire', label: 'Nairobi City Fire Brigade (fire service)' };

describe('dispatch console', { timeout: 240_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('takes a verified incident from dispatch to resolved, each step on the reporter’s timeline', async () => {
    const { state } = harness.sandbox;

    // The dispatcher assigns the warehouse fire to the fire brigade.
    const dispatcher = await harness.openBrowser();
    try {
      const { page } = dispatcher;
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.dispatcher);
      await openSection(page, 'Dispatch', '#/dispatch');
      await page.getByText('Assign verified incidents to responder organisations').waitFor();
      const row = page.locator('.dispatch-card', { hasText: INCIDENT.ref });
      await row.getByText(INCIDENT.title).waitFor();
      await screenshot(page, 'dispatch-board');

      await row.getByRole('button', { name: 'Assign' }).click();
      const choice = row.getByRole('combobox', { name: 'Organisation' });
      await choice.locator('option', { hasText: FIRE_BRIGADE.label }).waitFor({ state: 'attached' });
      const dispatch = row.getByRole('button', { name: 'Dispatch' });
      assert.equal(await dispatch.isDisabled(), true);
      assert.equal(await row.getByRole('button', { name: 'Close' }).count(), 1);
      await choice.selectOption(FIRE_BRIGADE.id);
      assert.equal(await dispatch.isDisabled(), false);
      // Buttons fade in and out of their disabled look; shoot once it is fully enabled.
      await dispatch.evaluate((button) => Promise.all(button.getAnimations().map((animation) => animation.finished)));
      await screenshot(page, 'dispatch-panel');

      // Said in words, and the queue loaded again: the server no longer offers the incident.
      await dispatch.click();
      await page.getByRole('status').filter({ hasText: `${INCIDENT.ref} dispatched to Nairobi City Fire Brigade.` }).waitFor();
      await row.waitFor({ state: 'detached' });
      assert.equal(await page.getByRole('combobox').count(), 0);
      assert.equal(await page.getByRole('alert').count(), 0);
      const assignment = state.assignments.find((a) => a.incidentId === INCIDENT.id);
      assert.equal(assignment?.organizationId, FIRE_BRIGADE.id);
      assert.equal(state.incidents.find((i) => i.id === INCIDENT.id).status, 'assigned');
      const george = state.findUser(FIRE_RESPONDER.phone);
      assert.ok(state.notifications.some((n) => n.userId === george.id && n.title === 'New assignment' && n.body.includes(INCIDENT.ref)));
      assert.deepEqual(dispatcher.pageErrors, []);
    } finally {
      await dispatcher.close();
    }

    // The brigade's responder accepts and reports each step.
    const responder = await harness.openBrowser();
    try {
      const { page } = responder;
      await page.goto(harness.pageUrl);
      await signIn(page, FIRE_RESPONDER);
      await openSection(page, 'Dispatch', '#/dispatch');
      await page.getByText('Your responder assignments').waitFor();
      const card = page.locator('.assignment-card', { hasText: INCIDENT.ref });
      const statusBadge = (label) => card.locator('.badge', { hasText: new RegExp(`^Status: ${label}$`) });
      const buttons = () => card.getByRole('button').allTextContents();
      await statusBadge('Assigned').waitFor();
      assert.deepEqual(await buttons(), ['Accept', 'Decline']);
      await screenshot(page, 'dispatch-assignments');

      const steps = [
        ['Accept', 'Accepted', ['En route', 'Arrived', 'Assisting', 'Resolve']],
        ['En route', 'En route', ['Arrived', 'Assisting', 'Resolve']],
        ['Arrived', 'Arrived', ['En route', 'Assisting', 'Resolve']],
      ];
      for (const [press, status, offered] of steps) {
        await card.getByRole('button', { name: press, exact: true }).click();
        await statusBadge(status).waitFor();
        assert.deepEqual(await buttons(), offered);
      }

      // The sandbox only moves forward: going back is refused, shown, and changes nothing.
      await card.getByRole('button', { name: 'En route', exact: true }).click();
      await page.getByRole('alert').filter({ hasText: 'cannot move to en route' }).waitFor();
      await screenshot(page, 'dispatch-assignments-refused');
      assert.equal(await statusBadge('Arrived').count(), 1);

      await card.getByRole('button', { name: 'Assisting', exact: true }).click();
      await statusBadge('Assistance in progress').waitFor();
      assert.equal(await page.getByRole('alert').count(), 0, 'the next action clears the message');
      await card.getByRole('button', { name: 'Resolve', exact: true }).click();
      await statusBadge('Resolved').waitFor();
      assert.deepEqual(await buttons(), []);
      await screenshot(page, 'dispatch-assignments-resolved');
      assert.deepEqual(responder.pageErrors, []);
    } finally {
      await responder.close();
    }

    // The citizen who reported it follows the whole dispatch on the incident's timeline.
    const citizen = await harness.openBrowser();
    try {
      const { page } = citizen;
      await page.goto(harness.pageUrl);
      await signIn(page, INCIDENT.reporter);
      await page.goto(`${harness.pageUrl}#/incidents/${INCIDENT.id}`);
      await page.locator('.timeline-status', { hasText: 'Resolved' }).waitFor();
      const timeline = await page.locator('.timeline-status').allTextContents();
      assert.deepEqual(timeline.slice(-6), ['Assigned', 'Accepted', 'En route', 'Arrived', 'Assistance in progress', 'Resolved']);
      await page.locator('.timeline-status', { hasText: 'Resolved' }).scrollIntoViewIfNeeded();
      await screenshot(page, 'dispatch-incident-timeline');
      assert.deepEqual(citizen.pageErrors, []);
    } finally {
      await citizen.close();
    }
  });
});
