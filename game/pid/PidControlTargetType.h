#pragma once

#include <cstdint>

namespace NewGame {

/// The body part a goal or control target stands for; a goal and a target pair when equal.
enum class PidControlTargetType : int32_t {
  Head = 0,
  Spine = 1,
  LeftHip = 2,
  RightHip = 3,
  LeftKnee = 4,
  RightKnee = 5,
  LeftAnkle = 6,
  RightAnkle = 7,
  LeftShoulder = 8,
  RightShoulder = 9,
  LeftElbow = 10,
  RightElbow = 11,
  LeftWrist = 12,
  RightWrist = 13,
  HipCenter = 14,
  LeftHand = 15,
  RightHand = 16,
  LeftFoot = 17,
  RightFoot = 18,
};

}  // namespace NewGame
