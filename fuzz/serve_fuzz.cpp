// The report service's answers, from a fuzzed request: the route, the query,
// Accept, Content-Type and the body. Every answer is a status the service
// gives; a refusal is a problem document whose detail names no path of the
// server's, and a report or record answer is whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "affinity/run_inputs.h"
#include "serve/service.h"

namespace affinity {
namespace {

const std::filesystem::path kTextBase = std::filesystem::path(AFFINITY_BINARY_DIR) / "textbase";
// The sample brand, as ?brand=brand.
const std::filesystem::path kBrands = std::filesystem::path(AFFINITY_SOURCE_DIR) / "samples/brand";

[[noreturn]] void fail(const char* what, const serve::Answer& answer) {
  std::fprintf(stderr, "%s: status %d, %s\n%s\n", what, answer.status, answer.content_type.c_str(),
               answer.body.c_str());
  std::abort();
}

// The line up to the next line feed, taken off the front of `rest`.
std::string_view line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view out = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return out;
}

}  // namespace

// The input: a byte that picks the route, then a line of the query
// ("format=pdf&today=06-15-2026"), a line of Accept, a line of Content-Type
// (each empty: none), then the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const serve::ServiceSetup setup{
      TextBaseFolder::load(kTextBase), 1781481600, std::make_shared<serve::PdfLock>(),
      std::make_shared<const printing::BrandFolder>(printing::load_brand_folder(kBrands.string()))};
  if (size < 1) return 0;
  constexpr serve::Route kRoutes[] = {serve::Route::kReport, serve::Route::kProfile, serve::Route::kExplain,
                                      serve::Route::kRecord, serve::Route::kVersion};
  const serve::Route route = kRoutes[data[0] % std::size(kRoutes)];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  serve::Request request;
  request.method = std::string(serve::route_method(route));
  request.path = std::string(serve::route_label(route));
  std::string_view query = line(rest);
  while (!query.empty()) {
    const std::string_view pair = query.substr(0, query.find('&'));
    query = pair.size() < query.size() ? query.substr(pair.size() + 1) : std::string_view();
    const std::size_t equals = pair.find('=');
    request.query.emplace_back(std::string(pair.substr(0, equals)),
                               equals == std::string_view::npos
                                   ? std::nullopt
                                   : std::optional<std::string>(std::string(pair.substr(equals + 1))));
  }
  if (const std::string_view accept = line(rest); !accept.empty()) request.accept = std::string(accept);
  if (const std::string_view type = line(rest); !type.empty()) request.content_type = std::string(type);
  request.body = std::string(rest);

  const serve::Answer answer = serve::answer(setup, route, request);
  switch (answer.status) {
    case 200:
      if (answer.body.empty()) fail("an empty answer", answer);
      if ((route == serve::Route::kProfile || route == serve::Route::kExplain || route == serve::Route::kRecord) &&
          !nlohmann::json::accept(answer.body)) {
        fail("an answer that is not JSON", answer);
      }
      break;
    case 400:
    case 406:
    case 415:
    case 500: {
      if (answer.content_type != "application/problem+json") fail("a refusal that is no problem document", answer);
      const nlohmann::json problem = nlohmann::json::parse(answer.body);
      const std::string detail = problem.at("detail").get<std::string>();
      // The request's own texts are named back as they came (an unknown
      // query parameter), the server's folder never of itself.
      const std::string_view input(reinterpret_cast<const char*>(data), size);
      if (detail.empty()) fail("an empty detail", answer);
      if (detail.find(kTextBase.string()) != std::string::npos && input.find(kTextBase.string()) == std::string_view::npos)
        fail("a detail naming a path", answer);
      if (answer.status == 500) fail("a failure", answer);
      break;
    }
    default:
      fail("a status the service does not give", answer);
  }
  return 0;
}

}  // namespace affinity
