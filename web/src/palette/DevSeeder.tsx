// Draws nothing until the seeder is built.
export function DevSeeder() {
  return null;
}

export default DevSeeder;
