import { EmptyState } from '../components/EmptyState';

/** What a slot shows until the screen's own module is built. */
export function NotBuilt({ screen, icon = 'cube' }: { screen: string; icon?: string }) {
  return (
    <div className="vesk-screen-enter" data-not-built={screen} style={{ height: '100%', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
      <EmptyState icon={icon} title={`${screen} is not built yet`} subtitle="This screen arrives with a later update of VESK." />
    </div>
  );
}
