// Running a pass on one object with its neighbours hidden: the pass works on
// a scratch copy of the object that is the whole root and receives new
// records; the copy's lists go back into the object however the pass ends.
#pragma once

#include <cstring>

#include "cr2vlib/vrrecord.h"
#include "cr2vlib/vrstruct.h"

class vrObjectAlone {
 public:
  explicit vrObjectAlone(vrRecord* object)
      : object_(object), previousRoot_(V_Get_root()->next), previous_(V_Get_current_object()) {
    std::memcpy(static_cast<void*>(&scratch_), object, sizeof scratch_);
    scratch_.prev = scratch_.next = nullptr;
    for (vrRecord* head : scratch_.lists)
      for (vrRecord* r = head; r != nullptr; r = r->next) r->holder = &scratch_;
    V_Set_root(&scratch_);
    V_Set_current_object(&scratch_);
  }
  ~vrObjectAlone() {
    vrObject* target = vrAsObject(object_);
    for (int t = 0; t < 15; ++t) {
      target->lists[t] = scratch_.lists[t];
      for (vrRecord* r = target->lists[t]; r != nullptr; r = r->next) r->holder = object_;
    }
    V_Set_root(previousRoot_);
    V_Set_current_object(previous_);
  }
  vrObjectAlone(const vrObjectAlone&) = delete;
  vrObjectAlone& operator=(const vrObjectAlone&) = delete;

 private:
  vrRecord* object_;
  vrRecord* previousRoot_;
  vrRecord* previous_;
  vrObject scratch_;
};
