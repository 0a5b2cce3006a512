import { fireEvent, render, screen } from '@testing-library/preact';
import { Badge } from './Badge';
import { Button } from './Button';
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
    expect(screen.getByText('Loading…')).toBeTruthy();
    expect(screen.getByText('Critical').className).toBe('badge badge-danger-solid');
  });
});
