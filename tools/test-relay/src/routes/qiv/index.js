import { resolveRoute } from './resolve.js';
import { mineRoute } from './mine.js';
import { registryRoute } from './registry.js';
import { claimRoute } from './claim.js';
import { updateRoute } from './update.js';
import { transferRoute } from './transfer.js';
import { revokeRoute } from './revoke.js';
import { paymentIntentRoute } from './paymentIntent.js';

export const qivRoutes = [resolveRoute, mineRoute, registryRoute, claimRoute, updateRoute, transferRoute, revokeRoute, paymentIntentRoute];
