/*
 * Gives physics tests a ready engine, short helpers that fill its scene, and a component that
 * records physics callbacks. A test builds bodies and colliders through the helpers, advances time
 * with Steps, then reads poses or the log. Everything is created in the scene of the fixture's own
 * engine, so the returned references last no longer than that engine. GoogleTest constructs a new
 * fixture for each test, so no scene carries over.
 */
#pragma once

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace physics_tests {

// Seconds per step, so 50 steps simulate one second.
constexpr float kStep = 0.02f;
constexpr float kGravity = 9.81f;

/// Remembers every contact and overlap callback its object receives.
class ContactLog : public engine::Component {
 public:
  std::string_view TypeName() const override { return "ContactLog"; }
  std::vector<engine::Collision> collisions;
  std::vector<engine::Collider*> triggers;
  std::vector<float> jointBreaks;
  void OnCollision(const engine::Collision& c) override { collisions.push_back(c); }
  void OnTrigger(engine::Collider& other) override { triggers.push_back(&other); }
  void OnJointBreak(float force) override { jointBreaks.push_back(force); }
};

/// A headless engine whose every frame is exactly one physics step.
class PhysicsTest : public ::testing::Test {
 protected:
  testing_support::TestEngine t{kStep};

  engine::Scene& scene() { return t.scene(); }
  engine::PhysicsWorld& world() { return scene().System<engine::PhysicsWorld>(); }
  void Steps(int n) { t.StepFrames(n); }

  engine::SceneObject& Object(const std::string& name, engine::Vector3 position, engine::Transform* parent = nullptr) {
    engine::SceneObject& o = scene().CreateObject(name, parent);
    o.transform().SetPosition(position);
    return o;
  }
  engine::RigidBody& Body(const std::string& name, engine::Vector3 position, float mass = 1) {
    engine::SceneObject& o = Object(name, position);
    auto& body = o.AddComponent<engine::RigidBody>();
    body.SetMass(mass);
    return body;
  }
  engine::BoxCollider& Box(engine::SceneObject& o, engine::Vector3 size) {
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.size = size;
    return box;
  }
  engine::SphereCollider& Ball(engine::SceneObject& o, float radius) {
    auto& ball = o.AddComponent<engine::SphereCollider>();
    ball.radius = radius;
    return ball;
  }
  /// A static floor whose top face is at y = 0.
  engine::BoxCollider& Floor() {
    // The box is 1 m high with its centre at -0.5, so its top is at -0.5 + 0.5 = 0; it spans -10
    // to 10 in x and z.
    engine::SceneObject& o = Object("Floor", {0, -0.5f, 0});
    return Box(o, {20, 1, 20});
  }
};

}  // namespace physics_tests
