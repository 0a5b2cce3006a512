import { useAuth } from '../../core/session/auth';
import { hasCommandRole } from '../../core/session/roles';
import { AssignmentsView } from './AssignmentsView';
import { DispatchBoard } from './DispatchBoard';

// Command staff dispatch incidents; everyone else works through their own assignments. Decided on
// every render so that a changed profile changes the view at once.
export function DispatchScreen() {
  const { me } = useAuth();
  return hasCommandRole(me?.user.roles) ? <DispatchBoard /> : <AssignmentsView />;
}
