import './moduleStart';
import { render } from 'preact';
import { AppRoot } from './app/AppRoot';
import { applyDocumentLanguage } from './i18n/language';
import { tellHostTheLanguage } from './core/host/hostLanguage';

applyDocumentLanguage();
tellHostTheLanguage();
performance.mark('module-evaluated');
render(<AppRoot />, document.getElementById('root')!);
performance.mark('first-render');
