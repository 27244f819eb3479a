/*
 * Keeps the outcome of the latest report in process-wide variables, written by the report
 * functions and read through the getters. The variables have no lock, so calls must stay on one
 * thread.
 */
#include "net/http/service_reach.h"

#include "utils/logger.h"

namespace moravin {
namespace {

ServiceReach::State gState = ServiceReach::State::unknown;
std::uint64_t gMisses = 0;
bool gCallAnswered = false;

}  // namespace

sigc::signal<void(bool)>& ServiceReach::signalAnswered() {
  static auto* signal = new sigc::signal<void(bool)>();  // lives as long as the HTTP session
  return *signal;
}

ServiceReach::State ServiceReach::state() { return gState; }

std::uint64_t ServiceReach::misses() { return gMisses; }

bool ServiceReach::callAnswered() { return gCallAnswered; }

void ServiceReach::setCallAnswered(bool answered) { gCallAnswered = answered; }

void ServiceReach::reportAnswered() {
  // Taken before gState changes, since afterwards the earlier state is gone; it is also true after
  // a refusal. Listeners run last and so read the new state.
  const bool back = gState != State::answered;
  if (gState == State::missed) Logger::info("http", "the service answers again");
  gState = State::answered;
  signalAnswered().emit(back);
}

void ServiceReach::reportMissed() {
  if (gState != State::missed) Logger::info("http", "the service does not answer");
  gState = State::missed;
  ++gMisses;
}

void ServiceReach::reportRefused() {
  if (gState != State::refused) Logger::info("http", "the listener at the service's address is not this user's own");
  gState = State::refused;
}

void ServiceReach::resetForTest() { gState = State::unknown; }

}  // namespace moravin
