/*
 * Turns brand files into shared, read-only brands, one at a time or a whole folder at once. The
 * folder's reader first gathers and sorts the .json paths, then checks how many there are, and
 * only then loads each one under its file stem. A throw at any step drops the map built so far, so
 * a caller never gets part of a folder.
 */
#include "printing/brands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "affinity/errors.h"
#include "brand/brand.h"

namespace affinity::printing {

std::shared_ptr<const Brand> load_brand(const std::string& path, std::vector<std::string>* files) {
  return std::make_shared<const Brand>(brand::load(path, files));
}

bool brand_name(std::string_view name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

BrandFolder load_brand_folder(const std::string& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) throw InputError(folder + ": cannot read the brand folder: " + error.message());
  // In the order of their names, so that the same folder gives the same
  // first fault.
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::directory_entry& entry : entries) {
    const std::filesystem::path& path = entry.path();
    // The comparison heeds case, so a.JSON is passed over, as is a file named just .json, which
    // has no extension. Given `error`, is_directory reports a failure there instead of throwing.
    if (path.extension() != ".json" || entry.is_directory(error)) continue;
    files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  if (files.size() > kMaxBrands) {
    throw InputError(folder + ": " + std::to_string(files.size()) + " brand files, more than a brand folder may hold (" +
                     std::to_string(kMaxBrands) + ")");
  }
  BrandFolder brands;
  for (const std::filesystem::path& path : files) {
    const std::string name = path.stem().string();
    if (!brand_name(name)) {
      throw InputError(path.string() + ": not a brand's name (1 to 64 letters, digits, '-' and '_')");
    }
    brands.emplace(name, load_brand(path.string()));
  }
  return brands;
}

}  // namespace affinity::printing
