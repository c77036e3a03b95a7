import type { ReactNode } from 'react';
import { SectionHeader } from '../../components/SectionHeader';

/** A titled group of a settings screen; the region is named after its title. */
export function Section({ label, children }: { label: string; children: ReactNode }) {
  return (
    <section className="vk-set__section" aria-label={label}>
      <SectionHeader label={label} />
      {children}
    </section>
  );
}
