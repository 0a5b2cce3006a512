import { screen } from '@testing-library/preact';
import { useParams } from 'react-router-dom';
import { useAuth } from '../core/session/auth';
import { useLiveChannel } from '../core/live/liveChannel';
import { useTheme } from '../ui';
import { renderScreen } from './render';

function Probe() {
  const { eventCount } = useLiveChannel();
  const { me } = useAuth();
  const { theme } = useTheme();
  const { id } = useParams();
  return <p>{`${me?.user.fullName} ${theme} ${id} ${eventCount}`}</p>;
}

describe('renderScreen', () => {
  it('gives a screen its providers, route parameters and a live counter that can move', () => {
    const { setEventCount } = renderScreen(<Probe />, { path: '/incidents/42', routePattern: '/incidents/:id', eventCount: 3 });
    expect(screen.getByText('Amina Otieno light 42 3')).toBeTruthy();
    setEventCount(4);
    expect(screen.getByText('Amina Otieno light 42 4')).toBeTruthy();
  });
});
