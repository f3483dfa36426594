/*
 * Fills a fresh profile in three passes, the first two of which also rewrite the record.
 */
#include "profile/profile.h"

namespace affinity::profile {

Profile compute_profile(HandOffRecord& record, std::string_view today) {
  Profile profile;
  derive_person_texts(record, profile, today);
  compute_indicators(record, profile);
  compute_marks(record, profile);
  return profile;
}

}  // namespace affinity::profile
