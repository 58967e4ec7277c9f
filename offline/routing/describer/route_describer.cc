/*
 * Runs a request's assemblers in the order they were created, all on one response, and stops at
 * the first that fails. The localizer and road totals don't exist until Describe makes them, so
 * assemblers can use them only from Assemble onwards.
 */
#include "offline/routing/describer/route_describer.h"

#include "base/port/get_current_time.h"

namespace zud {

// Whole seconds: the division drops the rest, so 1999999999 ns gives 1.
int64_t WallClockSeconds() { return GetCurrentTimeNanos() / 1000000000; }

RouteDescriber::RouteDescriber(const lumo_zud_offline::common::RequestContext* context,
                               const std::vector<LocationList>* location_lists,
                               int32_t units_mode, const directions::Options& options,
                               directions::VelkinDirectionsResponseProto* response,
                               RoadGraph* graph)
    : context_(context),
      location_lists_(location_lists),
      units_mode_(units_mode),
      options_(options),
      response_(response),
      graph_(graph),
      clock_(WallClockSeconds) {}

RouteDescriber::~RouteDescriber() = default;

// The returned pointer stays valid as more assemblers are added, because the vector moves only the
// owning pointers.
ResponseAssembler* RouteDescriber::CreateAssembler() {
  assemblers_.push_back(std::make_unique<ResponseAssembler>(this));
  return assemblers_.back().get();
}

int32_t RouteDescriber::Describe() {
  directions::DirectionsProto* directions =
      response_->mutable_directions_response()->mutable_directions();
  const auto set_status = [directions](int32_t status) {
    directions->set_status(static_cast<lumo_velkin::directions::DirectionsStatus>(status));
    return status;
  };
  if (assemblers_.empty()) return set_status(kDescribeNoRoute);
  localizer_ = std::make_unique<Localizer>();
  if (context_ != nullptr) localizer_->SetLocale(context_->locale(), context_->region());
  // Comes after the localizer is made and its locale set, since the totals are given a pointer to
  // it.
  road_totals_ = std::make_unique<RoadTotals>(localizer_.get());
  for (const auto& assembler : assemblers_) {
    if (!assembler->Assemble(response_)) return set_status(kDescribeNoRoute);
  }
  return set_status(0);
}

}  // namespace zud
