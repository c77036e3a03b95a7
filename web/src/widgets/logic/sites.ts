// Pages of outside sites that the widgets link to or name in their setup texts. They open in the
// user's browser (never in our page), so they sit in origins.json's `linkedSites`, which the
// page's policy does not read.
import { siteOrigin } from '../../services/origins';

export const PRICE_SITE = siteOrigin('priceSite');
export const DEX_SITE = siteOrigin('dexSite');
export const EXPLORER_SITE = siteOrigin('explorerSite');
export const MAIL_SITE = siteOrigin('mailSite');
export const DRIVE_SITE = siteOrigin('driveSite');
export const OAUTH_PLAYGROUND = `${siteOrigin('googleDevelopers')}/oauthplayground`;
export const CODE_SITE = siteOrigin('codeSite');
export const CODE_TOKEN_PAGE = `${CODE_SITE}/settings/tokens`;
export const CALENDAR_EXAMPLE = `${siteOrigin('calendarSite')}/calendar/ical/you%40example.com/private-0123456789abcdef/basic.ics`;
