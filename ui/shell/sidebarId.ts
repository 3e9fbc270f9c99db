/** The element id of the sidebar, which the masthead's toggle controls. */
export const SIDEBAR_ID = 'sidebar';
