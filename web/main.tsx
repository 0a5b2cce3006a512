import { render } from 'preact';
import { AppRoot } from './app/AppRoot';
import { applyDocumentLanguage } from './i18n/language';

applyDocumentLanguage();
render(<AppRoot />, document.getElementById('root')!);
