#pragma once

#include "engine/scene/Prefab.h"
#include "kit/cpitest/AdKeys.h"
#include "kit/cpitest/AdjustWrapper.h"
#include "kit/cpitest/CpiTestKit.h"
#include "kit/cpitest/IFirebaseWrapper.h"
#include "services/attribution/AttributionClient.h"
#include "services/analytics/AnalyticsService.h"
#include "services/attribution/AttributionService.h"
#include "tests/support/TestEngine.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit_tests {

/// The key set the kit's tests run with: declared before the kit's own, with values a
/// test may change. Reset() gives a set shaped like the game's: no level-start token.
class ScriptedKeys : public Vantor::HyperCasual::AdKeys {
 public:
  struct Values {
    std::optional<std::string> appToken = "apptoken1234";
    std::optional<std::string> engagement = "engage";
    std::optional<std::string> levelEnd = "lvlend";
    std::optional<std::string> levelLoop = "lvloop";
    std::optional<std::string> levelStart;
    std::optional<std::string> purchase;
    std::optional<std::string> sessionStart = "sessst";
  };
  static Values& values() {
    static Values v;
    return v;
  }
  static void Reset() { values() = Values{}; }

  std::optional<std::string> AdjustAppToken() const override { return values().appToken; }
  std::optional<std::string> AdjustEngagementEventToken() const override { return values().engagement; }
  std::optional<std::string> AdjustLevelEndEventToken() const override { return values().levelEnd; }
  std::optional<std::string> AdjustLevelLoopEventToken() const override { return values().levelLoop; }
  std::optional<std::string> AdjustLevelStartEventToken() const override { return values().levelStart; }
  std::optional<std::string> AdjustPurchaseEventToken() const override { return values().purchase; }
  std::optional<std::string> AdjustSessionStartEventToken() const override { return values().sessionStart; }
};

/// Keeps everything the wrapper hands the attribution service, in order.
class RecordingClient : public services::AttributionClient {
 public:
  void TrackEvent(const services::AttributionEvent& event) override {
    events.push_back(event);
    order.push_back("event:" + event.token.value_or("<absent>"));
  }
  void TrackAdRevenue(const services::AdRevenue& adRevenue) override {
    adRevenues.push_back(adRevenue);
    order.push_back("adRevenue");
  }
  void CheckForNewAttStatus() override { order.push_back("checkForNewAttStatus"); }

  std::vector<services::AttributionConfig> starts;
  std::vector<services::AttributionEvent> events;
  std::vector<services::AdRevenue> adRevenues;
  /// "start", "event:TOKEN", "adRevenue", "checkForNewAttStatus".
  std::vector<std::string> order;

 protected:
  void OnStart(const services::AttributionConfig& config) override {
    starts.push_back(config);
    order.push_back("start");
    if (onStart) onStart();
  }

 public:
  /// Runs when the service is started, to look at what was done before.
  std::function<void()> onStart;
};

/// A back end whose state the test sets; records what reaches it.
class RecordingFirebase : public Vantor::HyperCasual::IFirebaseWrapper {
 public:
  bool Initializing() const override { return initializing; }
  bool Ready() const override { return ready; }
  void SendEvent(Vantor::HyperCasual::Analytics::Event& data) override {
    events.push_back(data);
    order.push_back("event:" + Name(data));
  }
  void SendUserProperty(Vantor::HyperCasual::Analytics::UserProperty& data) override {
    userProperties.push_back(data);
    order.push_back("userProperty");
  }
  /// The custom name, or the built-in type's number.
  static std::string Name(const Vantor::HyperCasual::Analytics::Event& e) {
    return e.CustomName().value_or("type" + std::to_string(static_cast<int>(e.Type())));
  }

  bool initializing = false;
  bool ready = true;
  std::vector<Vantor::HyperCasual::Analytics::Event> events;
  std::vector<Vantor::HyperCasual::Analytics::UserProperty> userProperties;
  std::vector<std::string> order;
};

/// A headless engine whose scene talks to a recording attribution client.
struct KitScene {
  KitScene() {
    ScriptedKeys::Reset();
    AttachClient();
  }
  /// Also leaves the scene without an analytics back end, so queued events stay queued.
  void AttachClient() {
    client = std::make_shared<RecordingClient>();
    t.scene().System<services::AttributionService>().SetClient(client);
    t.scene().System<services::AnalyticsService>().SetStore(nullptr);
  }
  /// A copy of the kit's template object in the running scene, as the launcher makes it.
  Vantor::HyperCasual::CpiTestKit& MakeKit() {
    auto prefab = t.engine().resources().Load<engine::Prefab>("Vantor/HyperCasual/Prefabs/CpiKit");
    engine::SceneObject& copy = t.scene().Instantiate(*prefab->root());
    return *copy.GetComponent<Vantor::HyperCasual::CpiTestKit>();
  }
  /// A bare wrapper on its own object, not yet started.
  Vantor::HyperCasual::AdjustWrapper& MakeWrapper(const std::string& name = "Wrapper") {
    return t.scene().CreateObject(name).AddComponent<Vantor::HyperCasual::AdjustWrapper>();
  }

  testing_support::QuietLog log;
  testing_support::TestEngine t;
  std::shared_ptr<RecordingClient> client;
};

}  // namespace kit_tests
