// The two type faces travel with the page, so the look is the same on every
// machine and offline. Each weight file declares a Latin and a Latin Extended
// face with their character ranges, so a page in plain English fetches only
// the Latin files. Fraunces is the variable face (weight axis 100 to 900),
// which is what renders the writing weight of 460 as such.
import '@fontsource/outfit/400.css';
import '@fontsource/outfit/500.css';
import '@fontsource/outfit/600.css';
import '@fontsource-variable/fraunces/wght.css';
import '@fontsource-variable/fraunces/wght-italic.css';
