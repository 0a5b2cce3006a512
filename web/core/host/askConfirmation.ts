/** What the dialog says besides its question: its title and what each button does. */
export interface ConfirmationTexts {
  title: string;
  okLabel: string;
  cancelLabel: string;
}

/**
 * Asks the user a yes-or-no question through the page's confirmation dialog. The host's dialog
 * takes the title and button texts as a second argument and answers later with a promise; the
 * engine's own ignores them and answers at once. Both are awaited.
 */
export async function askConfirmation(question: string, texts: ConfirmationTexts): Promise<boolean> {
  const confirm = window.confirm as (message: string, texts: ConfirmationTexts) => boolean | Promise<boolean>;
  const answer = confirm(question, texts);
  return (await answer) === true;
}
