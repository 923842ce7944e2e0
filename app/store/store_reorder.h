// refillInPlace: the reorder rule of folders within a parent and of projects
// within a folder. The members of `list` that `inGroup` selects keep their
// positions in the flat list, and those positions are refilled with the group
// in its new order: the members named by `orderedIds` (in that order; ids
// outside the group and repeats are skipped), then the members the list did
// not name, in their old order. No member is dropped or doubled.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace velmora::store {

template <typename Record, typename InGroup>
void refillInPlace(std::vector<Record>& list, InGroup inGroup, const std::vector<std::string>& orderedIds) {
  std::vector<size_t> positions;
  for (size_t i = 0; i < list.size(); ++i)
    if (inGroup(list[i])) positions.push_back(i);
  std::vector<Record> group;
  group.reserve(positions.size());
  std::unordered_set<std::string> taken;
  for (const std::string& id : orderedIds) {
    if (taken.count(id)) continue;
    for (size_t pos : positions)
      if (list[pos].id == id) {
        group.push_back(list[pos]);
        taken.insert(id);
        break;
      }
  }
  for (size_t pos : positions)
    if (!taken.count(list[pos].id)) group.push_back(list[pos]);
  for (size_t k = 0; k < positions.size(); ++k) list[positions[k]] = std::move(group[k]);
}

}  // namespace velmora::store
