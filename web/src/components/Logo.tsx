import logoUrl from '../theme/vesk-logo.svg';

export { logoUrl };

export function Logo({ size = 48 }: { size?: number }) {
  return <img src={logoUrl} width={size} height={size} alt="VESK" />;
}
