import { NotBuilt } from '../../frame/NotBuilt';

export function SearchScreen() {
  return <NotBuilt screen="Search" icon="search" />;
}

export default SearchScreen;
