#pragma once
// Execution order of component types. Every phase of a frame (Start,
// FixedUpdate, Update, LateUpdate, post-render, pause and quit) calls
// components with a lower order first; components of one order keep the
// order they were added in. An object's components hear its trigger and
// collision events in the same order.
//
// A type declares its order once:
//
//   class DogInput : public engine::Component {
//    public:
//     static constexpr int kExecutionOrder = engine::ExecutionOrder::Input;
//   };
//
// The physics step runs after every FixedUpdate of a step, and trigger
// events after the physics step, whatever the orders.

namespace engine::ExecutionOrder {

// The input service turns the device into this frame's touches before any
// control reads them.
inline constexpr int InputService = -400;
inline constexpr int Input = -300;
inline constexpr int AI = -200;
inline constexpr int Movement = -100;
inline constexpr int Default = 0;
inline constexpr int Animator = 100;
inline constexpr int Painting = 200;
inline constexpr int Rendering = 300;

}  // namespace engine::ExecutionOrder
