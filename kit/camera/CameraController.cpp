/*
 * Computes where a camera should stand to frame points or a sphere, then eases a control transform
 * towards that framing. The fits write only the position and target goals. ManualUpdate covers
 * part of the remaining way at each call, while Converge covers it at once. Camera pose and lens
 * are read from the camera, but movement is written to the control transform.
 */
#include "kit/camera/CameraController.h"

#include <cmath>

namespace Vantor {

using engine::Vector3;

namespace {

/// A camera frame at `origin` looking along `forward` with the world's up: x right, y up, z depth.
struct ViewFrame {
  Vector3 origin, x, y, z;

  // The direction must not be parallel to the world's up: their cross product would be zero and
  // give no x axis. z and x are perpendicular unit vectors, so y needs no normalizing.
  ViewFrame(Vector3 o, Vector3 forward) : origin(o) {
    z = forward.normalized();
    x = Vector3::Cross(Vector3::up(), z).normalized();
    y = Vector3::Cross(z, x);
  }
  Vector3 Local(Vector3 p) const {
    Vector3 d = p - origin;
    return {Vector3::Dot(x, d), Vector3::Dot(y, d), Vector3::Dot(z, d)};
  }
  Vector3 World(Vector3 l) const { return origin + x * l.x + y * l.y + z * l.z; }
};

constexpr float kFloatMax = 3.4028235e38f;

}  // namespace

CameraController::CameraController(engine::Camera& camera, engine::Transform& controlTransform, bool processFov)
    : controlTransform_(&controlTransform), camera_(&camera), processFov_(processFov) {
  // Goals and current values start equal, so updates before the first fit have nowhere to move.
  // The target lies one step ahead because the smoothing divides by the look-at distance.
  const engine::Transform& view = camera.transform();
  PositionGoal = position_ = view.position();
  TargetGoal = target_ = view.position() + view.forward();
  UpVectorGoal = upVector_ = view.up();
  FieldOfViewGoal = camera.fieldOfView();
  Stiffness = 1;
}

void CameraController::FitByMove(Vector3 forward, float topMargin, float bottomMargin, float leftMargin,
                                 float rightMargin, const std::vector<Vector3>& points) {
  ViewFrame frame(camera_->transform().position(), forward);
  float tanV = std::tan(camera_->fieldOfView() * 0.5f * 0.017453292f);
  float tanH = tanV * camera_->aspect();

  // Each extreme is the point that pushes hardest against one edge of the full frustum.
  float top = -kFloatMax, bottom = kFloatMax, right = -kFloatMax, left = kFloatMax;
  // These stay zero for an empty point list, which puts the goal at the camera's present position.
  float yT = 0, zT = 0, yB = 0, zB = 0, xR = 0, zR = 0, xL = 0, zL = 0;
  for (const Vector3& point : points) {
    Vector3 p = frame.Local(point);
    if (float v = p.y - tanV * p.z; v > top) {
      top = v;
      yT = p.y;
      zT = p.z;
    }
    if (float v = p.y + tanV * p.z; v < bottom) {
      bottom = v;
      yB = p.y;
      zB = p.z;
    }
    if (float v = p.x - tanH * p.z; v > right) {
      right = v;
      xR = p.x;
      zR = p.z;
    }
    if (float v = p.x + tanH * p.z; v < left) {
      left = v;
      xL = p.x;
      zL = p.z;
    }
  }

  // Edges of the margined frustum through the camera at (X, Y, Z): y - Y = s (z - Z) for each edge.
  float sT = (1 - 2 * topMargin) * tanV;
  // A margin narrows its edge's slope: 0.1 leaves 0.8 of the full tangent. Lower and left slopes
  // are negative.
  float sB = (2 * bottomMargin - 1) * tanV;
  float sR = (1 - 2 * rightMargin) * tanH;
  float sL = (2 * leftMargin - 1) * tanH;
  float cT = yT - sT * zT;
  float cB = yB - sB * zB;
  float cR = xR - sR * zR;
  float cL = xL - sL * zL;

  // Solves Y - sT Z = cT together with Y - sB Z = cB. With tanV 1, no margins and points at y = 1
  // and -1, z = 10, cT is -9 and cB is 9, giving depth 9 and Y 0. Opposite margins must sum to
  // less than 1, or the divisor reaches zero.
  float zV = (cT - cB) / (sB - sT);
  float Y = (sB * cT - sT * cB) / (sB - sT);
  float zH = (cR - cL) / (sL - sR);
  float X = (sL * cR - sR * cL) / (sL - sR);
  // The smaller depth is farther back, so the axis needing more room decides.
  float Z = zV < zH ? zV : zH;

  PositionGoal = frame.World({X, Y, Z});
  TargetGoal = PositionGoal + forward;
}

void CameraController::FitByMoveSphere(Vector3 forward, Vector3 center, float radius, float topMargin,
                                       float bottomMargin) {
  float tanV = std::tan(camera_->fieldOfView() * 0.5f * 0.017453292f);
  // Sizes are taken on the plane through the centre. Radius 7 with margins 0.2 above and 0.1 below
  // gives 10, half the visible height there when the vertical fit decides.
  float marginedRadius = radius / (1 - bottomMargin - topMargin);
  float dV = marginedRadius / tanV;
  float dH = radius / (tanV * camera_->aspect());
  float d = dV > dH ? dV : dH;
  // Raising the view lowers the sphere on screen. In the same example h is 1, leaving 4 of 20
  // units above and 2 below.
  float h = (topMargin - bottomMargin) * marginedRadius;
  ViewFrame frame(center, forward);
  PositionGoal = frame.World({0, h, -d});
  TargetGoal = frame.World({0, h, 0});
}

void CameraController::Converge() {
  position_ = PositionGoal;
  target_ = TargetGoal;
  upVector_ = UpVectorGoal;
  // Applied even when processFov_ is false; that flag governs the smoothing alone.
  camera_->SetFieldOfView(FieldOfViewGoal);
  controlTransform_->SetPosition(position_);
  controlTransform_->LookAt(target_, Vector3::up());
}

void CameraController::ManualUpdate(float deltaTime) { UpdateInterpolation(deltaTime); }

void CameraController::UpdateInterpolation(float deltaTime) {
  // At Stiffness 3 and a 0.02 s frame, k is 0.06. It has to stay between 0 and 1 for a step to end
  // between the old value and the goal.
  float k = Stiffness * deltaTime;
  Vector3 p0 = position_;
  Vector3 t0 = target_;
  position_ = p0 + (PositionGoal - p0) * k;

  // Both distances must be nonzero, as they divide the directions below.
  float d0 = (t0 - p0).magnitude();
  float dG = (TargetGoal - PositionGoal).magnitude();
  Vector3 u0 = (t0 - p0) / d0;
  Vector3 uG = (TargetGoal - PositionGoal) / dG;
  engine::Quaternion turn = engine::Quaternion::FromToRotation(u0, uG);
  engine::Quaternion partial = engine::Quaternion::Slerp(engine::Quaternion::identity(), turn, k);
  Vector3 v = (partial * u0).normalized();
  float d1 = d0 + (dG - d0) * k;
  // Built from the position already moved, so direction and distance hold for the new viewpoint.
  // With distances 10 and 20 and k 0.1, d1 is 11.
  target_ = position_ + v * d1;

  upVector_ = upVector_ + (UpVectorGoal - upVector_) * k;
  controlTransform_->SetPosition(position_);
  controlTransform_->LookAt(target_, upVector_);

  if (processFov_) {
    float fov = camera_->fieldOfView();
    camera_->SetFieldOfView(fov + (FieldOfViewGoal - fov) * k);
  }
}

}  // namespace Vantor
