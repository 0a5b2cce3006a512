import { fireEvent, render, screen } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { AssignPanel } from './AssignPanel';

// Two rows, each with a toggle and, when open, its panel; one panel open at a time, as on the board.
function Rows() {
  const [open, setOpen] = useState<string | null>(null);
  return (
    <>
      {['A', 'B'].map((row) => (
        <div key={row}>
          <button type="button" aria-expanded={open === row} onClick={() => setOpen(open === row ? null : row)}>
            Toggle {row}
          </button>
          {open === row && (
            <AssignPanel label={`Assign ${row}`} onClose={() => setOpen(null)}>
              <select aria-label={`Choice ${row}`}>
                <option>x</option>
              </select>
              <button type="button" onClick={() => setOpen(null)}>
                Done {row}
              </button>
            </AssignPanel>
          )}
        </div>
      ))}
    </>
  );
}

const toggle = (row: string) => screen.getByRole('button', { name: `Toggle ${row}` });
const openWith = (row: string) => {
  toggle(row).focus();
  fireEvent.click(toggle(row));
};

describe('the assignment panel', () => {
  it('takes focus when it opens and gives it back to its toggle on Escape', () => {
    render(<Rows />);
    openWith('A');
    expect(screen.getByRole('group', { name: 'Assign A' })).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole('combobox', { name: 'Choice A' }));
    fireEvent.keyDown(document.activeElement!, { key: 'Escape', bubbles: true });
    expect(screen.queryByRole('group')).toBeNull();
    expect(document.activeElement).toBe(toggle('A'));
  });

  it('gives focus back when it closes from inside, and lets Tab leave it', () => {
    render(<Rows />);
    openWith('A');
    const done = screen.getByRole('button', { name: 'Done A' });
    done.focus();
    expect(fireEvent.keyDown(done, { key: 'Tab', bubbles: true, cancelable: true })).toBe(true);
    fireEvent.click(done);
    expect(document.activeElement).toBe(toggle('A'));
  });

  it('leaves focus where the person put it: opening another row closes the first into the second', () => {
    render(<Rows />);
    openWith('A');
    openWith('B');
    expect(screen.queryByRole('group', { name: 'Assign A' })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('combobox', { name: 'Choice B' }));
    fireEvent.keyDown(document.activeElement!, { key: 'Escape', bubbles: true });
    expect(document.activeElement).toBe(toggle('B'));
  });
});
