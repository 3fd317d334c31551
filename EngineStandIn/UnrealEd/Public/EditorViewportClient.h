// FEditorViewportClient: what an editor viewport shows: its camera (view transform, field of view) and
// projection. Viewports register with GEditor while they exist.
#pragma once

#include "CoreMinimal.h"

class FEditorModeTools;
class FViewport;
class FPreviewScene;
class SEditorViewport;
struct FStandInEditor;

enum ELevelViewportType : int32
{
	/** Top view. */
	LVT_OrthoXY = 0,
	LVT_OrthoXZ = 1,
	LVT_OrthoYZ = 2,
	LVT_Perspective = 3,
	LVT_OrthoFreelook = 4,
	LVT_OrthoNegativeXY = 5,
	LVT_OrthoNegativeXZ = 6,
	LVT_OrthoNegativeYZ = 7,
	LVT_MAX,
	LVT_None = 255,
};

/** Where a viewport's camera is and where it looks. */
struct UNREALED_API FViewportCameraTransform
{
	void SetLocation(const FVector& Position) { ViewLocation = Position; }
	void SetRotation(const FRotator& Rotation) { ViewRotation = Rotation; }
	void SetLookAt(const FVector& InLookAt) { LookAt = InLookAt; }
	void SetOrthoZoom(float InOrthoZoom) { OrthoZoom = InOrthoZoom; }
	const FVector& GetLocation() const { return ViewLocation; }
	const FRotator& GetRotation() const { return ViewRotation; }
	const FVector& GetLookAt() const { return LookAt; }
	float GetOrthoZoom() const { return OrthoZoom; }

private:
	FVector ViewLocation = FVector::ZeroVector;
	FRotator ViewRotation = FRotator::ZeroRotator;
	FVector LookAt = FVector::ZeroVector;
	float OrthoZoom = 10000.f;
};

class UNREALED_API FEditorViewportClient
{
public:
	explicit FEditorViewportClient(FEditorModeTools* InModeTools = nullptr, FPreviewScene* InPreviewScene = nullptr, const TWeakPtr<SEditorViewport>& InEditorViewportWidget = nullptr);
	virtual ~FEditorViewportClient();

	FEditorViewportClient(const FEditorViewportClient&) = delete;
	FEditorViewportClient& operator=(const FEditorViewportClient&) = delete;

	ELevelViewportType GetViewportType() const { return ViewportType; }
	void SetViewportType(ELevelViewportType InViewportType) { ViewportType = InViewportType; }
	bool IsPerspective() const { return ViewportType == LVT_Perspective; }
	bool IsOrtho() const { return !IsPerspective(); }

	/** The camera of the current projection. */
	FViewportCameraTransform& GetViewTransform() { return IsPerspective() ? ViewTransformPerspective : ViewTransformOrthographic; }
	const FViewportCameraTransform& GetViewTransform() const { return IsPerspective() ? ViewTransformPerspective : ViewTransformOrthographic; }
	const FVector& GetViewLocation() const { return GetViewTransform().GetLocation(); }
	const FRotator& GetViewRotation() const { return GetViewTransform().GetRotation(); }
	void SetViewLocation(const FVector& NewLocation) { GetViewTransform().SetLocation(NewLocation); }
	void SetViewRotation(const FRotator& NewRotation) { GetViewTransform().SetRotation(NewRotation); }
	void SetLookAtLocation(const FVector& LookAt, bool bRecalculateView = false);

	/** Moves the camera so the box fills the view: perspective cameras back off along their view
	 *  direction, orthographic ones centre on it. */
	void FocusViewportOnBox(const FBox& BoundingBox, bool bInstant = false);

	/** Asks for a redraw. */
	void Invalidate(bool bInvalidateChildViews = true, bool bInvalidateHitProxies = true);
	/** The viewport the client draws into; null before it has one. */
	FViewport* Viewport = nullptr;

	bool IsRealtime() const { return bIsRealtime; }
	void SetRealtime(bool bInRealtime) { bIsRealtime = bInRealtime; }

	/** Horizontal field of view in degrees. */
	float ViewFOV = 90.f;
	/** Width over height of the view. */
	float AspectRatio = 1.777778f;
	float FOVAngle = 90.f;

protected:
	FViewportCameraTransform ViewTransformPerspective;
	FViewportCameraTransform ViewTransformOrthographic;
	ELevelViewportType ViewportType = LVT_Perspective;
	bool bIsRealtime = false;

private:
	friend struct FStandInEditor;
	int32 InvalidationCount = 0;
};
