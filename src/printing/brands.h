#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "affinity/brand.h"

// The practitioner's brands as the programs take them: one from --brand, or
// a folder of them by name for the report service.
namespace affinity::printing {

// The brand file at `path` read and checked whole, with its logo. Throws
// affinity::InputError naming the file and the member ("brand.json:
// contact: at most 4 lines"). `files`, when given, gets the paths of the
// brand file and its logo.
std::shared_ptr<const affinity::Brand> load_brand(const std::string& path, std::vector<std::string>* files = nullptr);

// A brand's name: 1 to 64 letters, digits, '-' and '_', so that it can never
// name a path.
bool brand_name(std::string_view name);

// A folder's brands, by name: each file NAME.json in it (NAME a brand_name)
// is the brand NAME; other files (the logos) and folders are passed over.
using BrandFolder = std::map<std::string, std::shared_ptr<const affinity::Brand>, std::less<>>;

// Reads every brand of the folder, at most kMaxBrands. Throws
// affinity::InputError for a folder that cannot be read, for a .json file
// whose name is not a brand's, and with the first brand's message that
// breaks a rule: the folder is taken whole or not at all.
inline constexpr std::size_t kMaxBrands = 1000;
BrandFolder load_brand_folder(const std::string& folder);

}  // namespace affinity::printing
