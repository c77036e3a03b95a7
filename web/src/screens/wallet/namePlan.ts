// The hint under the wallet screen's name input: whether a name is free, already the user's,
// or someone else's.
import { normalizeQivName, resolveQivName, shortenMiddle, sourceLabel, type HintPlan } from '../../names';
import { errorText, rawErrorText } from '../../text/errorText';

export function nameClaimPlan(base: string, input: string, walletAddress: string | null): HintPlan {
  if (input.trim() === '') return null;
  let name: string;
  try {
    name = normalizeQivName(input);
  } catch (error) {
    return { hint: { message: errorText(error), tone: 'warn' } };
  }
  return {
    hint: { message: `Checking ${name}...`, tone: 'muted' },
    lookup: () =>
      resolveQivName(base, name).then(
        ({ record, source }) => {
          const via = sourceLabel(source);
          const mine = !!walletAddress && record.walletAddress.toLowerCase() === walletAddress.toLowerCase();
          return mine
            ? { message: `Already yours via ${via}: ${record.name} -> ${shortenMiddle(record.walletAddress)}`, tone: 'good' as const }
            : { message: `Already minted via ${via} to ${shortenMiddle(record.walletAddress)}.`, tone: 'warn' as const };
        },
        (error) => {
          // A name nobody holds is what a claim looks for: read from the raw answer, said in words otherwise.
          return /qiv_name_not_found|has not been minted yet/i.test(rawErrorText(error))
            ? { message: `Available to claim: ${name}`, tone: 'good' as const }
            : { message: errorText(error), tone: 'warn' as const };
        },
      ),
  };
}
