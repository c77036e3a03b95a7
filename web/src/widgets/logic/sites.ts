// Pages of outside sites that the account widgets link to or name in their setup texts. They
// open in the user's browser (never in our page), so the page's policy does not list them.
export const MAIL_SITE = 'https://mail.google.com';
export const DRIVE_SITE = 'https://drive.google.com';
export const OAUTH_PLAYGROUND = 'https://developers.google.com/oauthplayground';
export const CODE_SITE = 'https://github.com';
export const CODE_TOKEN_PAGE = `${CODE_SITE}/settings/tokens`;
export const CALENDAR_EXAMPLE = 'https://calendar.google.com/calendar/ical/you%40example.com/private-0123456789abcdef/basic.ics';
