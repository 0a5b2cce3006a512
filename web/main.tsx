import { render } from 'preact';
import { AppRoot } from './screens/AppRoot';

render(<AppRoot />, document.getElementById('root')!);
