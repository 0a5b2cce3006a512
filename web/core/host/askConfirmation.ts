/**
 * Asks the user a yes-or-no question through the page's confirmation dialog. The engine's own
 * dialog answers at once; the host's answers later with a promise. Both are awaited.
 */
export async function askConfirmation(question: string): Promise<boolean> {
  const answer: boolean | Promise<boolean> = window.confirm(question);
  return (await answer) === true;
}
