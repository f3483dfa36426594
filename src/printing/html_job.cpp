#include "printing/html_job.h"

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "affinity/errors.h"
#include "base/file_descriptor.h"
#include "console/output_file.h"
#include "html/html_device.h"
#include "pdf/pdf_device.h"
#include "printing/pdf_job.h"

namespace affinity::printing {
namespace {

using Json = nlohmann::ordered_json;

constexpr double kMillimetresPerPoint = 25.4 / 72;

// One line for each step of a chapter's keys, as the explanation's text gives them.
std::string key_step_text(const Json& step) {
  const std::string kind = step.at("kind").get<std::string>();
  if (kind == "exchange") {
    const Json& before = step.at("before");
    const Json& after = step.at("after");
    return "pair order: \"" + after.at(0).get<std::string>() + "\" before \"" + after.at(1).get<std::string>() +
           "\" (the letters were \"" + before.at(0).get<std::string>() + "\" and \"" +
           before.at(1).get<std::string>() + "\"), the letters and the names exchanged";
  }
  if (kind == "rewrite") {
    return step.at("before").get<std::string>() + " is looked up as " + step.at("key").get<std::string>() +
           " (row " + std::to_string(step.at("row").get<int>()) + " of the chapter's key table)";
  }
  return step.at("key").get<std::string>() + " in text base " + step.at("text_base_name").get<std::string>();
}

std::vector<std::string> strings(const Json& list) {
  std::vector<std::string> out;
  for (const Json& each : list) out.push_back(each.get<std::string>());
  return out;
}

// The chapters of `affinity explain --json`, as the page shows them.
std::vector<html::ChapterExplanation> chapter_explanations(const std::string& text) {
  std::vector<html::ChapterExplanation> chapters;
  try {
    const Json explanation = Json::parse(text);
    const Json& persons = explanation.at("persons");
    for (const Json& chapter : explanation.at("chapters")) {
      html::ChapterExplanation out;
      out.code = chapter.at("code").get<std::string>();
      for (std::size_t p = 0; p < chapter.at("persons").size(); ++p) {
        const Json& person = chapter.at("persons").at(p);
        html::PersonExplanation why;
        why.name = persons.at(p).at("heading_name").get<std::string>();
        why.letter = person.at("letter").get<std::string>();
        for (const Json& table : person.at("tables")) {
          html::LetterTable each;
          each.name = table.at("name").get<std::string>();
          each.steps = strings(table.at("steps"));
          for (const auto& [name, value] : table.at("values").items()) each.values.emplace_back(name, value.get<std::string>());
          for (const Json& rule : table.at("matched")) {
            each.matched.push_back({rule.at("order").get<int>(), rule.at("letter").get<std::string>(),
                                    rule.at("condition").get<std::string>()});
          }
          each.start = table.at("start").get<std::string>();
          each.letter = table.at("letter").get<std::string>();
          why.tables.push_back(std::move(each));
        }
        why.steps = strings(person.at("steps"));
        out.persons.push_back(std::move(why));
      }
      out.steps = strings(chapter.at("steps"));
      for (const Json& step : chapter.at("keys")) out.keys.push_back(key_step_text(step));
      chapters.push_back(std::move(out));
    }
  } catch (const Json::exception& e) {
    throw InputError(std::string("--with-explanation: the explanation cannot be read: ") + e.what());
  }
  return chapters;
}

html::HtmlSettings html_settings(const PrintRequest& request) {
  html::HtmlSettings settings;
  settings.title = request.title;
  settings.lang = request.lang;
  settings.date = request.date;
  const pdf::PaperSize paper = paper_size(request.paper);
  settings.paper_width_mm = paper.width * kMillimetresPerPoint;
  settings.paper_height_mm = paper.height * kMillimetresPerPoint;
  settings.page_length = request.page_length;
  settings.top_margin = request.top_margin;
  if (!request.explanation_json.empty()) settings.explanations = chapter_explanations(request.explanation_json);
  return settings;
}

// The page written once the report has ended, as any whole output is
// (console::write_whole_output): a regular file replaced as one step, so
// that a failed run leaves no half page, anything else through the
// printer's writer; "-" standard output.
class HtmlFileJob : public PrintJob {
 public:
  explicit HtmlFileJob(const PrintRequest& request)
      : label_(request.target.label()),
        path_(request.target.path),
        waiting_(request.waiting_for_reader),
        device_(html_settings(request)) {
    if (path_ != "-") console::check_whole_output(path_);
  }
  affinity::Printer& printer() override { return device_; }
  std::string finish() override {
    const std::string page = device_.finish();
    if (path_ == "-") {
      console::OutputFile out = console::OutputFile::standard_output().or_throw<RunError>();
      if (const int error = out.write_all(page); error != 0) {
        throw RunError("standard output: cannot write the report: " + base::errno_text(error));
      }
    } else {
      console::write_whole_output(path_, page, "web page", waiting_);
    }
    return "wrote the report to " + label_ + " (" + pages_text(device_.page_count()) + ")";
  }

 private:
  std::string label_;
  std::string path_;
  console::WaitingForReader waiting_;
  html::HtmlDevice device_;
};

}  // namespace

std::unique_ptr<PrintJob> open_html_file_job(const PrintRequest& request) {
  return std::make_unique<HtmlFileJob>(request);
}

}  // namespace affinity::printing
