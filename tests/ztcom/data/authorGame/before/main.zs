// After School: three friends, a week of choices, two routes and an ending chosen by affection.
// Dialogue goes to the debug log; a choice waits for the keys 1, 2 or 3.

const AOI = 0
const BEA = 1
const CHIKA = 2
const GOOD_ENDING = 6

global int affection[3] = 0
global str names[3] = ""
global str route = ""
var int picked = 0
var int count = 0
var int k = 0
var int who = 0

SYSTEM_START:
    names[AOI] = "Aoi"
    names[BEA] = "Bea"
    names[CHIKA] = "Chika"
    SYSTEM_CALL function=52 s1="== After School =="
    SYSTEM_CALL function=52 s1="A story of three friends and one week."
    goto PROLOGUE

// ask: waits for a key 1..$paramInt[1], writes the choice, returns it
ask:
    count = $paramInt[1]
    picked = 0
    loop
        if $lastKeyDown >= 49 and $lastKeyDown <= 48 + count
            picked = $lastKeyDown - 48
            $lastKeyDown = 0
            break
        endif
        WAIT frames=1
    endloop
    SYSTEM_CALL function=52 s1="> " + picked
    return picked

// like: adds $paramInt[2] to the affection of friend $paramInt[1] and says so
like:
    who = $paramInt[1]
    affection[who] += $paramInt[2]
    SYSTEM_CALL function=52 s1="(" + names[who] + " +" + $paramInt[2] + ")"
    return

PROLOGUE:
    SYSTEM_CALL function=52 s1="Me: Monday. The gate is crowded again."
    SYSTEM_CALL function=52 s1="Aoi: Good morning! You look half asleep."
    SYSTEM_CALL function=52 s1="Bea: Morning. Did you read chapter four?"
    SYSTEM_CALL function=52 s1="Chika: Hey! Wait for me!"
    SYSTEM_CALL function=52 s1="Me: All three of them at once."
    SYSTEM_CALL function=52 s1="? Who do you walk in with?"
    SYSTEM_CALL function=52 s1="  1: Aoi"
    SYSTEM_CALL function=52 s1="  2: Bea"
    SYSTEM_CALL function=52 s1="  3: Chika"
    call ask(3)
    if $resultInt[1] == 1
        goto WALK_AOI
    endif
    if $resultInt[1] == 2
        goto WALK_BEA
    endif
    if $resultInt[1] == 3
        goto WALK_CHIKA
    endif
    goto WALK_AOI

WALK_AOI:
    SYSTEM_CALL function=52 s1="Aoi: Let's go! I saved you a seat."
    SYSTEM_CALL function=52 s1="Me: She talks about her band all the way."
    call like(AOI, 2)
    goto LUNCH

WALK_BEA:
    SYSTEM_CALL function=52 s1="Bea: Chapter four. The quiz is today."
    SYSTEM_CALL function=52 s1="Me: We go through the notes together."
    call like(BEA, 2)
    goto LUNCH

WALK_CHIKA:
    SYSTEM_CALL function=52 s1="Chika: Race you to the door!"
    SYSTEM_CALL function=52 s1="Me: I lose, of course."
    call like(CHIKA, 2)
    goto LUNCH

LUNCH:
    SYSTEM_CALL function=52 s1="Me: The bell. Lunch at last."
    SYSTEM_CALL function=52 s1="Aoi: The roof is open today."
    SYSTEM_CALL function=52 s1="Bea: The library is quiet."
    SYSTEM_CALL function=52 s1="Chika: The gym has bread rolls!"
    SYSTEM_CALL function=52 s1="? Where do you eat?"
    SYSTEM_CALL function=52 s1="  1: the roof"
    SYSTEM_CALL function=52 s1="  2: the library"
    SYSTEM_CALL function=52 s1="  3: the gym"
    call ask(3)
    if $resultInt[1] == 1
        goto LUNCH_ROOF
    endif
    if $resultInt[1] == 2
        goto LUNCH_LIBRARY
    endif
    if $resultInt[1] == 3
        goto LUNCH_GYM
    endif
    goto LUNCH_ROOF

LUNCH_ROOF:
    SYSTEM_CALL function=52 s1="Aoi: You came! Try my omelette."
    SYSTEM_CALL function=52 s1="Me: It is very sweet."
    call like(AOI, 1)
    goto AFTER_SCHOOL

LUNCH_LIBRARY:
    SYSTEM_CALL function=52 s1="Bea: Shh. Sit here."
    SYSTEM_CALL function=52 s1="Me: We eat in silence. It is nice."
    call like(BEA, 1)
    goto AFTER_SCHOOL

LUNCH_GYM:
    SYSTEM_CALL function=52 s1="Chika: Last two rolls! One is yours."
    SYSTEM_CALL function=52 s1="Me: She shares without a second thought."
    call like(CHIKA, 1)
    goto AFTER_SCHOOL

AFTER_SCHOOL:
    SYSTEM_CALL function=52 s1="Me: After school. The sky turns orange."
    SYSTEM_CALL function=52 s1="Bea: The study club meets today."
    SYSTEM_CALL function=52 s1="Chika: Or come to the shops with me!"
    SYSTEM_CALL function=52 s1="? Where do you go?"
    SYSTEM_CALL function=52 s1="  1: the study club"
    SYSTEM_CALL function=52 s1="  2: the shops"
    call ask(2)
    if $resultInt[1] == 1
        goto CLUB
    endif
    if $resultInt[1] == 2
        goto SHOPS
    endif
    goto CLUB

CLUB:
    SYSTEM_CALL function=52 s1="Bea: You actually came. Good."
    SYSTEM_CALL function=52 s1="Me: She explains the hard part twice."
    call like(BEA, 1)
    goto TUESDAY

SHOPS:
    SYSTEM_CALL function=52 s1="Chika: Look, matching key rings!"
    SYSTEM_CALL function=52 s1="Me: I buy the blue one."
    call like(CHIKA, 1)
    goto TUESDAY

TUESDAY:
    SYSTEM_CALL function=52 s1="Me: Tuesday. Rain all morning."
    SYSTEM_CALL function=52 s1="Aoi: My amp broke. The concert is on Friday."
    SYSTEM_CALL function=52 s1="? What do you say?"
    SYSTEM_CALL function=52 s1="  1: I can fix it"
    SYSTEM_CALL function=52 s1="  2: Borrow the school's"
    call ask(2)
    if $resultInt[1] == 1
        goto FIX_AMP
    endif
    if $resultInt[1] == 2
        goto BORROW_AMP
    endif
    goto FIX_AMP

FIX_AMP:
    SYSTEM_CALL function=52 s1="Me: A loose wire. Ten minutes with a soldering iron."
    SYSTEM_CALL function=52 s1="Aoi: You are a genius!"
    call like(AOI, 2)
    goto WEDNESDAY

BORROW_AMP:
    SYSTEM_CALL function=52 s1="Aoi: Good idea. I will ask the teacher."
    SYSTEM_CALL function=52 s1="Me: She runs off before I can help."
    goto WEDNESDAY

WEDNESDAY:
    SYSTEM_CALL function=52 s1="Me: Wednesday. Everyone gets ready for the festival."
    SYSTEM_CALL function=52 s1="Aoi: We rehearse in the music room."
    SYSTEM_CALL function=52 s1="Bea: The quiz cards will not write themselves."
    SYSTEM_CALL function=52 s1="Chika: Somebody has to paint the gate!"
    SYSTEM_CALL function=52 s1="? Who do you help?"
    SYSTEM_CALL function=52 s1="  1: Aoi"
    SYSTEM_CALL function=52 s1="  2: Bea"
    SYSTEM_CALL function=52 s1="  3: Chika"
    call ask(3)
    if $resultInt[1] == 1
        goto HELP_AOI
    endif
    if $resultInt[1] == 2
        goto HELP_BEA
    endif
    if $resultInt[1] == 3
        goto HELP_CHIKA
    endif
    goto HELP_AOI

HELP_AOI:
    SYSTEM_CALL function=52 s1="Aoi: You can hold the music stand. Very important job."
    SYSTEM_CALL function=52 s1="Me: It is not. But she smiles every time she looks over."
    call like(AOI, 1)
    goto FESTIVAL

HELP_BEA:
    SYSTEM_CALL function=52 s1="Bea: Forty cards. Your handwriting is terrible."
    SYSTEM_CALL function=52 s1="Me: She rewrites half of them and hums while she does."
    call like(BEA, 1)
    goto FESTIVAL

HELP_CHIKA:
    SYSTEM_CALL function=52 s1="Chika: Red here, gold there. Don't drip!"
    SYSTEM_CALL function=52 s1="Me: We end up with more paint on us than on the gate."
    call like(CHIKA, 2)
    goto FESTIVAL

FESTIVAL:
    SYSTEM_CALL function=52 s1="Me: Friday. The school festival."
    SYSTEM_CALL function=52 s1="Aoi: Come and hear us play!"
    SYSTEM_CALL function=52 s1="Bea: I run the quiz stand. I need a partner."
    SYSTEM_CALL function=52 s1="? Who do you spend the festival with?"
    SYSTEM_CALL function=52 s1="  1: Aoi"
    SYSTEM_CALL function=52 s1="  2: Bea"
    call ask(2)
    if $resultInt[1] == 1
        goto ROUTE_AOI
    endif
    if $resultInt[1] == 2
        goto ROUTE_BEA
    endif
    goto ROUTE_AOI

ROUTE_AOI:
    route = "aoi"
    SYSTEM_CALL function=52 s1="[route aoi]"
    SYSTEM_CALL function=52 s1="Aoi: Front row. Promise?"
    SYSTEM_CALL function=52 s1="Me: The hall is packed. The band is loud."
    SYSTEM_CALL function=52 s1="? After the show:"
    SYSTEM_CALL function=52 s1="  1: Give her flowers"
    SYSTEM_CALL function=52 s1="  2: Say it was great"
    call ask(2)
    if $resultInt[1] == 1
        goto AOI_FLOWERS
    endif
    if $resultInt[1] == 2
        goto AOI_WORDS
    endif
    goto AOI_FLOWERS

AOI_FLOWERS:
    SYSTEM_CALL function=52 s1="Aoi: For me? Nobody ever..."
    call like(AOI, 2)
    goto AOI_NIGHT

AOI_WORDS:
    SYSTEM_CALL function=52 s1="Aoi: Really? You are not just saying that?"
    call like(AOI, 1)
    goto AOI_NIGHT

AOI_NIGHT:
    SYSTEM_CALL function=52 s1="Me: The bonfire. Aoi sits down next to me."
    SYSTEM_CALL function=52 s1="? Do you tell her?"
    SYSTEM_CALL function=52 s1="  1: Tell her now"
    SYSTEM_CALL function=52 s1="  2: Wait for a better day"
    call ask(2)
    if $resultInt[1] == 1
        goto AOI_TELL
    endif
    if $resultInt[1] == 2
        goto AOI_WAIT
    endif
    goto AOI_TELL

AOI_TELL:
    SYSTEM_CALL function=52 s1="Me: I like you, Aoi."
    call like(AOI, 1)
    goto ENDING

AOI_WAIT:
    SYSTEM_CALL function=52 s1="Me: The words stay in my throat."
    goto ENDING

ROUTE_BEA:
    route = "bea"
    SYSTEM_CALL function=52 s1="[route bea]"
    SYSTEM_CALL function=52 s1="Bea: Read the questions. I keep the score."
    SYSTEM_CALL function=52 s1="Me: A first year answers everything."
    SYSTEM_CALL function=52 s1="? The last question is too easy:"
    SYSTEM_CALL function=52 s1="  1: Make it harder"
    SYSTEM_CALL function=52 s1="  2: Let him win"
    call ask(2)
    if $resultInt[1] == 1
        goto BEA_HARD
    endif
    if $resultInt[1] == 2
        goto BEA_WIN
    endif
    goto BEA_HARD

BEA_HARD:
    SYSTEM_CALL function=52 s1="Bea: Ha! He did not see that coming."
    call like(BEA, 2)
    goto BEA_NIGHT

BEA_WIN:
    SYSTEM_CALL function=52 s1="Bea: Kind of you. Too kind, maybe."
    call like(BEA, 1)
    goto BEA_NIGHT

BEA_NIGHT:
    SYSTEM_CALL function=52 s1="Me: We count the tickets in the empty room."
    SYSTEM_CALL function=52 s1="? Do you tell her?"
    SYSTEM_CALL function=52 s1="  1: Tell her now"
    SYSTEM_CALL function=52 s1="  2: Wait for a better day"
    call ask(2)
    if $resultInt[1] == 1
        goto BEA_TELL
    endif
    if $resultInt[1] == 2
        goto BEA_WAIT
    endif
    goto BEA_TELL

BEA_TELL:
    SYSTEM_CALL function=52 s1="Me: I like you, Bea."
    call like(BEA, 1)
    goto ENDING

BEA_WAIT:
    SYSTEM_CALL function=52 s1="Me: I only say thank you."
    goto ENDING

// ENDING: the route's friend decides, by her affection
ENDING:
    SYSTEM_CALL function=52 s1="Me: The week is over."
    k = 0
    loop 3
        SYSTEM_CALL function=52 s1="  " + names[k] + ": " + affection[k]
        k += 1
    endloop
    if route == "aoi"
        who = AOI
    else
        who = BEA
    endif
    if affection[who] >= GOOD_ENDING
        SYSTEM_CALL function=52 s1=names[who] + ": Same time next week?"
        SYSTEM_CALL function=52 s1="ending: " + route + " good"
    else
        SYSTEM_CALL function=52 s1=names[who] + ": See you around, I guess."
        SYSTEM_CALL function=52 s1="ending: " + route + " normal"
    endif
    SYSTEM_CALL function=52 s1="== The End =="
    EXIT
