import { fireEvent, render, screen } from '@testing-library/preact';
import { Badge } from './Badge';
import { Button } from './Button';
import { Card } from './Card';
import { PageHeader } from './PageHeader';
import { LoadingState } from './states';

describe('Button', () => {
  it.each(['primary', 'secondary', 'danger'] as const)('a disabled %s button ignores clicks', (variant) => {
    const onClick = vi.fn();
    render(
      <Button variant={variant} disabled onClick={onClick}>
        Go
      </Button>,
    );
    const button = screen.getByRole('button', { name: 'Go' });
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
    expect(button).toHaveProperty('disabled', true);
    expect(button.className).toContain(`button-${variant}`);
  });

  it('is primary, enabled and never a submit button by default', () => {
    const onSubmit = vi.fn((event: Event) => event.preventDefault());
    const onClick = vi.fn();
    render(
      <form onSubmit={onSubmit}>
        <Button onClick={onClick}>Go</Button>
      </form>,
    );
    const button = screen.getByRole('button', { name: 'Go' });
    fireEvent.click(button);
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(onSubmit).not.toHaveBeenCalled();
    expect(button.getAttribute('type')).toBe('button');
    expect(button.className).toContain('button-primary');
  });
});

describe('other primitives', () => {
  it('shows the subtitle and actions of a page header only when given', () => {
    const { container, rerender } = render(<PageHeader title="Incidents" />);
    expect(screen.getByRole('heading', { level: 1, name: 'Incidents' })).toBeTruthy();
    expect(container.querySelector('.page-subtitle')).toBeNull();
    expect(container.querySelector('.page-actions')).toBeNull();
    rerender(<PageHeader title="Incidents" subtitle="Yours" actions={<Button>New</Button>} />);
    expect(container.querySelector('.page-subtitle')?.textContent).toBe('Yours');
    expect(container.querySelector('.page-actions')?.textContent).toBe('New');
  });

  it('gives the loading label a default and badges their tone class', () => {
    render(
      <>
        <LoadingState />
        <Badge tone="danger-solid">Critical</Badge>
      </>,
    );
    expect(screen.getByRole('status').textContent).toBe('Loading…');
    expect(screen.getByText('Critical').className).toBe('badge badge-danger-solid');
  });
});

describe('Card', () => {
  it('with a click action is a focusable button that Enter and Space press', () => {
    const onClick = vi.fn();
    render(
      <Card onClick={onClick}>
        <input aria-label="Inner field" />
        Flood warning
      </Card>,
    );
    const card = screen.getByRole('button', { name: /Flood warning/ });
    expect(card.tabIndex).toBe(0);
    fireEvent.keyDown(card, { key: 'Enter' });
    expect(fireEvent.keyDown(card, { key: ' ', cancelable: true })).toBe(false);
    fireEvent.click(card);
    expect(onClick).toHaveBeenCalledTimes(3);
    // Keys meant for something inside the card stay there.
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Inner field' }), { key: 'Enter' });
    expect(onClick).toHaveBeenCalledTimes(3);
  });

  it('without one is neither a button nor in the tab order', () => {
    const { container } = render(<Card>Plain</Card>);
    expect(screen.queryByRole('button')).toBeNull();
    expect(container.querySelector('.card')!.hasAttribute('tabindex')).toBe(false);
  });
});
