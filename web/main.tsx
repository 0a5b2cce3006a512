import './moduleStart';
import { render } from 'preact';
import { AppRoot } from './app/AppRoot';

performance.mark('module-evaluated');
render(<AppRoot />, document.getElementById('root')!);
performance.mark('first-render');
