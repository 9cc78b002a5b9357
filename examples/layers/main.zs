// layers: a visual-novel scene. An opaque background, two characters drawn with alpha and a
// semi-transparent message window, each a layer of the window's layer set W0. Ren fades in over
// 64 frames while Aoi walks to the right; then Aoi walks back and forth until the window closes.

const FADE_FRAMES = 64          // Ren's opacity goes from 0 to 256 in steps of 4
const STEP = 3                  // pixels Aoi moves per frame
const WALK_FRAMES = 100

SYSTEM_START:
    CG_LAYER name="bg" file="bg" priority=0
    CG_LAYER name="aoi" file="aoi" priority=10 x=120 y=120
    CG_LAYER name="ren" file="ren" priority=20 x=800 y=120 opacity=0
    CG_LAYER name="message" file="message" priority=30 x=40 y=500
    loop FADE_FRAMES
        CG_LAYER name="ren" opacity+=4
        CG_LAYER name="aoi" x+=STEP
        WAIT frames=1
    endloop
    loop
        loop WALK_FRAMES
            CG_LAYER name="aoi" x-=STEP
            WAIT frames=1
        endloop
        loop WALK_FRAMES
            CG_LAYER name="aoi" x+=STEP
            WAIT frames=1
        endloop
    endloop
