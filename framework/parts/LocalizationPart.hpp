#pragma once

#include "framework/parts/StandIn.hpp"

namespace QuorvelFramework::Runtime {

// What the hub's start sequence asks of localization.
class LocalizationPart {
  public:
    virtual ~LocalizationPart() = default;
    // Choose the interface language and load its dictionaries.
    virtual void SetUpLanguage() = 0;
};

class LocalizationStandIn final : public LocalizationPart, public StandIn {
  public:
    LocalizationStandIn() : StandIn("Localization") {}
    void SetUpLanguage() override { Tell("SetUpLanguage"); }
};

}  // namespace QuorvelFramework::Runtime
