#pragma once

#include "engine/scene/Component.h"
#include "game/loop/Level.h"
#include "game/ui/TutorialHand.h"

namespace NewGame {

class GameManager;

/// On a new player's first level the tutorial hand drags across the lower screen, beside a short
/// hint line, until the first touch or steering key; after that it never shows again in the run.
class TutorialHint : public engine::Component {
  NG_OBJECT(TutorialHint, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("gameManager", gameManager);
    v("hand", hand);
    v("hint", hint);
  }

  bool showing() const { return state == State::Showing; }
  bool finished() const { return state == State::Done; }

  // CONFIGURATION PROPERTIES FOLLOW
  engine::Ref<NewGame::GameManager> gameManager;
  engine::Ref<NewGame::TutorialHand> hand;
  /// The hint line's object, shown with the hand.
  engine::Ref<engine::SceneObject> hint;

 protected:
  void Update() override;

 private:
  enum class State { Waiting, Showing, Done };
  bool PlayerActed() const;
  void Show();
  void Finish();

  // RUN TIME PROPERTIES FOLLOW
  State state = State::Waiting;
  engine::Ref<NewGame::Level> shownOn;
};

}  // namespace NewGame
