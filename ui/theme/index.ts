// The page's look, in cascade order: fonts, named values, the document and
// buttons, then one sheet per view. The editor and its menu bring their own
// sheets with their components.
import './fonts';
import './tokens.css';
import './base.css';
import './shell.css';
import './writing.css';
import './sidebar.css';
import './notebook.css';
import './update.css';
import './search.css';
import './calendar.css';
import './settings.css';
import './print.css';
