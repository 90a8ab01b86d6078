// kesto-tag's answers are JSON objects of the jobs' own kind
// (jobs/json_object.h), so the saved view's record and the answers agree.
#pragma once

#include "jobs/json_object.h"

namespace kesto::tag {

using jobs::JsonObject;
using jobs::JsonQuoted;

}  // namespace kesto::tag
