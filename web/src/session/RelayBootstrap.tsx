// Draws nothing; the relay session starts here once it is built.
export function RelayBootstrap() {
  return null;
}

export default RelayBootstrap;
