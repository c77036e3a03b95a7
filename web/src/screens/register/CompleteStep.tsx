import { Icon } from '../../components/Icon';

/** The closing check mark, shown a moment after the step appears. */
export function CompleteStep({ shown }: { shown: boolean }) {
  if (!shown) return null;
  return (
    <div className="vk-step-group">
      <div className="vk-complete__check">
        <Icon name="check" size={34} />
      </div>
      <h1 className="vk-step__title vk-appear" style={{ ['--vk-delay' as string]: '200ms' }}>
        You’re all set!
      </h1>
      <p className="vk-step__lead vk-appear" style={{ ['--vk-delay' as string]: '300ms' }}>
        Welcome to Vesk.
      </p>
    </div>
  );
}
