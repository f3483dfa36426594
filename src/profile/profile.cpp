#include "profile/profile.h"

namespace profile {

Profile compute_profile(control::HandOffRecord& record, std::string_view today) {
  Profile profile;
  derive_person_texts(record, profile, today);
  compute_indicators(record, profile);
  compute_marks(record, profile);
  return profile;
}

}  // namespace profile
