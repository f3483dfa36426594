// Stand-in; the profile replaces it.
#include "profile/profile.h"

namespace profile {

void derive_person_texts(control::HandOffRecord&, Profile&, std::string_view) {}
void compute_indicators(control::HandOffRecord&, Profile&) {}
void compute_marks(const control::HandOffRecord&, Profile&) {}
Profile compute_profile(control::HandOffRecord& record, std::string_view today) {
  Profile p;
  derive_person_texts(record, p, today);
  compute_indicators(record, p);
  compute_marks(record, p);
  return p;
}

}  // namespace profile
