// A citizen applies to become a responder; an agency administrator approves the application, and
// the applicant sees the decision and becomes a responder of that organisation.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Accounts, screenshot, signIn, startHarness, waitForHash } from './harness.mjs';

const APPLICANT = { name: 'Halima Abdi', phone: '+254700100008' };
const EMS = { id: 'org-nbi-ems', label: 'Nairobi Emergency Medical Services (ambulance service)', name: 'Nairobi Emergency Medical Services' };
const APPLICATION_LINE = `${EMS.name} · paramedic`;

async function openResponder(page) {
  await page.locator('.nav-entry', { hasText: 'Responder' }).click();
  await waitForHash(page, '#/responder');
}

describe('responder workspace', { timeout: 240_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('a citizen applies, an agency administrator approves, the applicant sees the decision', async () => {
    const { state } = harness.sandbox;
    const applicant = await harness.openBrowser();
    const admin = await harness.openBrowser();
    try {
      // The citizen applies.
      const form = applicant.page;
      await form.goto(harness.pageUrl);
      await signIn(form, APPLICANT);
      await openResponder(form);
      await form.getByText('Responder onboarding').waitFor();
      const organisation = form.getByLabel('Organisation');
      const category = form.getByLabel('Responder category');
      await organisation.locator('option', { hasText: EMS.label }).waitFor({ state: 'attached' });
      await form.getByText('Kenya Red Cross — Nairobi Branch · community volunteer').waitFor();
      assert.equal(await category.locator('option', { hasText: 'ambulance crew' }).getAttribute('value'), 'ambulance_crew');
      await screenshot(form, 'responder-form');

      await organisation.selectOption(EMS.id);
      await form.getByRole('button', { name: 'Submit application' }).click();
      await form.getByText('Choose an organisation and category.').waitFor();
      await category.selectOption('paramedic');
      await form.getByRole('button', { name: 'Submit application' }).click();
      await form.getByText('Application submitted for review.').waitFor();
      const mine = form.locator('.responder-application', { hasText: APPLICATION_LINE });
      await mine.waitFor();
      assert.equal(await mine.locator('.badge').textContent(), 'Submitted');
      assert.equal(await form.getByText('Choose an organisation and category.').count(), 0);
      assert.equal(await organisation.inputValue(), EMS.id);
      assert.equal(await category.inputValue(), 'paramedic');
      await screenshot(form, 'responder-form-submitted');

      // Sending the same application again is refused while it waits; the success line stays.
      await form.getByRole('button', { name: 'Submit application' }).click();
      await form.getByText('You already have an application with this organisation awaiting review.').waitFor();
      assert.equal(await form.getByText('Application submitted for review.').count(), 1);

      // The agency administrator approves it.
      const review = admin.page;
      await review.goto(harness.pageUrl);
      await signIn(review, Accounts.agencyAdmin);
      await openResponder(review);
      await review.getByText('Review onboarding applications').waitFor();
      assert.equal(await review.getByText('Apply to become a verified responder').count(), 0);
      const card = review.locator('.review-card', { hasText: APPLICATION_LINE });
      await card.getByText(APPLICANT.name).waitFor();
      assert.deepEqual(await card.getByRole('button').allTextContents(), ['Approve', 'Reject']);
      const decided = review.locator('.review-card', { hasText: 'Kenya Red Cross — Nairobi Branch · red cross' });
      assert.equal(await decided.getByRole('button').count(), 0);
      await screenshot(review, 'responder-review');

      await card.getByRole('button', { name: 'Approve' }).click();
      await card.locator('.badge', { hasText: 'Approved' }).waitFor();
      assert.equal(await card.getByRole('button').count(), 0);
      await screenshot(review, 'responder-review-approved');

      const halima = state.findUser(APPLICANT.phone);
      assert.ok(halima.roles.includes('responder'));
      assert.equal(halima.organizationId, EMS.id);
      assert.ok(state.notifications.some((n) => n.userId === halima.id && n.title === 'Application approved'));

      // The applicant sees the decision the next time the workspace loads.
      await form.locator('.nav-entry', { hasText: 'Dashboard' }).click();
      await waitForHash(form, '#/');
      await openResponder(form);
      await mine.locator('.badge', { hasText: 'Approved' }).waitFor();
      assert.deepEqual(applicant.pageErrors, []);
      assert.deepEqual(admin.pageErrors, []);
    } finally {
      await applicant.close();
      await admin.close();
    }
  });
});
