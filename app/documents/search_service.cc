#include "app/documents/search_service.h"

#include <utility>

namespace velmora::documents {

SearchService::SearchService(SearchRecordsProvider records, SearchLocaleProvider locale)
    : records_(std::move(records)), locale_(std::move(locale)) {}

const SearchIndex& SearchService::index() {
  SearchRecords records = records_();
  if (!built_ || !records.revision || records.revision != revision_) {
    index_ = buildSearchIndex(records.projects, records.folders, records.contentOf);
    revision_ = records.revision;
    built_ = true;
  }
  return index_;
}

SearchResult SearchService::search(std::string_view query, int limit) {
  const SearchIndex& current = index();
  return searchIndex(current, query, limit, locale_ ? locale_() : std::string());
}

std::shared_ptr<SearchService> registerSearchCommands(core::CommandRegistry& registry,
                                                      SearchRecordsProvider records,
                                                      SearchLocaleProvider locale) {
  auto service = std::make_shared<SearchService>(std::move(records), std::move(locale));
  registry.add({
      .name = "search",
      .args = {{"query", core::ArgType::kString},
               {"limit", core::ArgType::kInteger, /*required=*/false, /*nullable=*/true}},
      .perform =
          [service](const Json& args) -> Json {
            int limit = kDefaultSearchLimit;
            if (auto it = args.find("limit"); it != args.end() && !it->is_null()) {
              const double requested = it->get<double>();
              if (requested < 0) throw core::CommandError("limit must not be negative");
              limit = requested > 1000000 ? 1000000 : static_cast<int>(requested);
            }
            return toJson(service->search(args.at("query").get_ref<const std::string&>(), limit));
          },
  });
  return service;
}

}  // namespace velmora::documents
